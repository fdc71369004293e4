// The simulator from outside, for the team's crash tools: in the current directory (drive C:)
//   tse_probe DIR sale      starts and finishes one transaction; prints "<number> <counter>"
//                           for each answer it got
//   tse_probe DIR qr        the same, and prints the QR text of the finished one instead
//   tse_probe DIR check N   starts one transaction; exit 1 unless its counter and number are
//                           above N, and every counter of the log appears once
// DIR is the simulator's state directory (a DOS path).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/files.h"
#include "tse/process_data.h"
#include "tse/qr_code_text.h"
#include "tse/simulator.h"

using namespace kasse;
using namespace kasse::tse;

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  Result<std::unique_ptr<Simulator>> opened = Simulator::open(argv[1]);
  if (!opened.ok()) {
    std::fprintf(stderr, "%s\n", opened.status().text().c_str());
    return 2;
  }
  Simulator& device = *opened.value();
  const TransactionData data{"KASSE-01", process_type_receipt,
                             "Beleg^11.90_0.00_0.00_0.00_0.00^11.90:Bar"};
  Result<Answer> started = device.start_transaction(data, 2000);
  if (!started.ok()) {
    std::fprintf(stderr, "%s\n", started.status().text().c_str());
    return 2;
  }
  const bool qr = std::strcmp(argv[2], "qr") == 0;
  if (!qr) {
    std::printf("%lld %lld\n", static_cast<long long>(started.value().transaction_number),
                static_cast<long long>(started.value().signature_counter));
  }
  if (std::strcmp(argv[2], "check") == 0 && argc == 4) {
    const long long above = std::atoll(argv[3]);
    if (started.value().signature_counter <= above || started.value().transaction_number <= 0) {
      return 1;
    }
    std::set<std::string> counters;
    for (const std::string& name : platform::dos_file_names(argv[1])) {
      std::size_t at = name.find("_Sig-");
      if (at == std::string::npos) continue;
      if (!counters.insert(name.substr(at + 5, name.find('_', at + 5) - at - 5)).second) return 1;
    }
    return 0;
  }
  Result<Answer> finished = device.finish_transaction(started.value().transaction_number, data,
                                                      2000);
  if (!finished.ok()) {
    std::fprintf(stderr, "%s\n", finished.status().text().c_str());
    return 2;
  }
  if (qr) {
    std::printf("%s\n", qr_code_text(finished.value()).c_str());
    return 0;
  }
  std::printf("%lld %lld\n", static_cast<long long>(finished.value().transaction_number),
              static_cast<long long>(finished.value().signature_counter));
  return 0;
}
