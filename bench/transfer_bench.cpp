// The transfer of one day file of 10 000 receipts with 10 positions each into the SQLite journal
// and, when a server is named, into PostgreSQL: positions per second, the best of three runs,
// each from a fresh day file into a fresh journal.
//
//   bench_transfer [POSTGRES-CONNINFO]   (the connection names a server; a database
//                                         vonrumo_bench is created on it afresh)
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/path_settings.h"
#include "config/shop_settings.h"
#include "config/vat_table.h"
#include "daybook/day_file.h"
#include "platform/files.h"
#include "toolkit/screen.h"
#include "transfer/day_transfer.h"
#include "transfer/transfer_settings.h"

namespace {

constexpr int receipts = 10000, positions_per_receipt = 10;

// The day file written through the day file's own codecs.
std::vector<unsigned char> day_file_bytes() {
  long slots = static_cast<long>(receipts) * (positions_per_receipt + 1);
  std::vector<unsigned char> bytes(static_cast<std::size_t>((slots + 1) * day_record_length));
  DayFileHeader header{day_record_length, static_cast<std::int32_t>(slots), receipts, 0.0, 0.0,
                       0};
  long slot = 1;
  for (int r = 0; r < receipts; ++r) {
    ReceiptHeader receipt{positions_per_receipt, 0, 0, 0, "1200",
                          static_cast<std::int16_t>(1 + r % 2), 1};
    for (int i = 0; i < positions_per_receipt; ++i) {
      LineRecord line{};
      std::snprintf(line.article_number, sizeof line.article_number, "%d", 1000 + i);
      std::snprintf(line.description, sizeof line.description, "Artikel %d", i);
      line.price = 100 + i * 7;
      line.quantity = 1 + i % 3;
      line.total = line.price * line.quantity;
      line.vat_key = i % 3 == 0 ? '2' : '1';
      receipt.sum += line.total;
      encode_position(line, bytes.data() + (slot + 1 + i) * day_record_length);
    }
    encode_receipt_header(receipt, bytes.data() + slot * day_record_length);
    header.sum_total += receipt.sum / 100.0;
    slot += positions_per_receipt + 1;
  }
  encode_day_header(header, bytes.data());
  return bytes;
}

bool fresh_postgres(const std::string& server, std::string& connection) {
  PGconn* admin = PQconnectdb((server + " dbname=postgres").c_str());
  PQsetNoticeProcessor(admin, [](void*, const char*) {}, nullptr);
  bool ok = PQstatus(admin) == CONNECTION_OK;
  for (const char* sql : {"DROP DATABASE IF EXISTS vonrumo_bench WITH (FORCE)",
                          "CREATE DATABASE vonrumo_bench"}) {
    if (!ok) break;
    PGresult* result = PQexec(admin, sql);
    ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
  }
  if (!ok) std::fprintf(stderr, "PostgreSQL: %s", PQerrorMessage(admin));
  PQfinish(admin);
  connection = server + " dbname=vonrumo_bench";
  return ok;
}

// One run: seconds, or a negative value when the transfer failed.
double run(const std::vector<unsigned char>& bytes, const std::string& server) {
  dos_remove_file("C:/DATEN/JOURNAL.DB");
  dos_remove_file("C:/DATEN/JOURNAL.DB-wal");
  dos_remove_file("C:/DATEN/JOURNAL.DB-shm");
  std::string connection;
  if (!server.empty() && !fresh_postgres(server, connection)) return -1;
  std::snprintf(transfer_settings.connection, sizeof transfer_settings.connection, "%s",
                connection.c_str());
  {
    DosFile file;
    if (!file.open("C:/DATEN/T_050391.DAT", FileMode::create_binary) ||
        !file.write(bytes.data(), bytes.size()) || !file.flush_to_device())
      return -1;
  }
  Journal journal;
  // A fresh server database gets its schema by the owner's step first, as a chain's does.
  if (open_transfer_journal(journal, JournalUse::owner) != journal_ok ||
      open_transfer_journal(journal) != journal_ok) {
    std::fprintf(stderr, "%s\n", journal.error_text);
    return -1;
  }
  TransferCounts counts;
  char message[240];
  auto start = std::chrono::steady_clock::now();
  int result = transfer_day_file(journal, "T_050391.DAT", counts, nullptr, message, sizeof message);
  auto end = std::chrono::steady_clock::now();
  long positions = static_cast<long>(receipts) * positions_per_receipt;
  if (result != transfer_ok || counts.positions != positions) {
    std::fprintf(stderr, "%s\n", message);
    return -1;
  }
  return std::chrono::duration<double>(end - start).count();
}

void measure(const char* name, const std::vector<unsigned char>& bytes, const std::string& server) {
  double best = -1;
  for (int k = 0; k < 3; ++k) {
    double seconds = run(bytes, server);
    if (seconds < 0) {
      std::printf("%s: failed\n", name);
      return;
    }
    if (best < 0 || seconds < best) best = seconds;
  }
  long positions = static_cast<long>(receipts) * positions_per_receipt;
  std::printf("%s: %ld positions in %.3f s = %.0f positions/s\n", name, positions, best,
              positions / best);
}

}  // namespace

int main(int argc, char** argv) {
  char directory[] = "/tmp/vonrumo-bench-XXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) return 1;
  dos_make_directory("C:/DATEN");
  start_toolkit();
  std::snprintf(path_settings.data_directory, sizeof path_settings.data_directory, "C:/DATEN/");
  vat_table.rates[1] = 1400;
  vat_table.rates[2] = 700;
  shop_settings.decimal_places = 0;
  std::vector<unsigned char> bytes = day_file_bytes();
  measure("SQLite", bytes, "");
  if (argc > 1) measure("PostgreSQL", bytes, argv[1]);
  for (const char* name : {"T_050391.DAT", "JOURNAL.DB", "JOURNAL.DB-wal", "JOURNAL.DB-shm"})
    dos_remove_file((std::string("C:/DATEN/") + name).c_str());
  rmdir("DATEN");
  if (chdir("/") != 0) return 1;
  rmdir(directory);
  return 0;
}
