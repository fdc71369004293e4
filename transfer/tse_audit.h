// The signing device (TSE) for the auditor of a Kassen-Nachschau, on the screen (the entry
// "5  TSE" of the legal mode) and without one (/T, /Q): its log as TR-03151's TAR for a range,
// the check of a receipt's QR text, and the device's status.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"
#include "tse/device.h"

namespace kasse::vonrumo {

// How long a call waits for the device; the export of a long log longer.
inline constexpr int tse_wait_ms = 10000;
inline constexpr int tse_export_wait_ms = 60000;

// The device that TSE.SYS of the data directory names (PARAM.SYS loaded), opened.
[[nodiscard]] Result<std::unique_ptr<tse::Device>> open_shop_device();

// A range as typed: two transaction numbers, or two dates "TT.MM.JJJJ" (from the first
// date's 00:00:00 to the last one's 23:59:59 UTC, the device's time); the first not after the
// last. Refused (with what is wrong) otherwise.
[[nodiscard]] Result<tse::ExportRange> export_range_of(const char* first, const char* last);

// The device's log of the range into the DOS directory `directory`, which must be there: the
// path of the file written, or why not.
[[nodiscard]] Result<std::string> export_device_log(tse::Device& device,
                                                    const tse::ExportRange& range,
                                                    const char* directory);

// The QR text that a file holds: its first line, without the line end and blanks around it.
[[nodiscard]] Result<std::string> read_qr_text_file(const char* path);

// The check of one receipt's QR text: the lines that show it (what the text holds, the times
// UTC, the device's serial number, then the verdict "Signatur gültig" or "Signatur UNGÜLTIG" and
// the reason), each at most 80 columns.
struct ReceiptCheck {
  bool valid = false;
  std::vector<std::string> lines;
};
ReceiptCheck check_receipt(const std::string& qr_text);

// The device's status as lines (serial number, counters, open transactions, whether its time is
// set, certified or TESTBETRIEB), or why it gave none.
[[nodiscard]] Result<std::vector<std::string>> device_status_lines(tse::Device& device);

}  // namespace kasse::vonrumo
