// Which signing device the till speaks to: TSE.SYS in the data directory, a text of two lines,
//   SIM               the back end: "SIM", the simulator of this tree (tse/simulator.h)
//   C:/DATEN/TSE/     the back end's place: for SIM its state directory
//   ESCPOS            optional: the receipt printer takes ESC/POS's QR command (GS ( k), and
//                     receipts print the signature's QR code beside its text
// A certified device or cloud service is one more name here, with its own place (its address
// or the directory of its client), and one more Device behind open_device.
#pragma once

#include <memory>
#include <string>

#include "platform/status.h"
#include "tse/device.h"

namespace kasse::tse {

inline constexpr char backend_file_name[] = "TSE.SYS";
inline constexpr char backend_simulator[] = "SIM";
inline constexpr int backend_line_width = 120;

struct BackendSetting {
  std::string backend;  // "SIM"
  std::string place;    // the simulator's state directory, a DOS path
  bool escpos_printer = false;
};
inline constexpr char backend_escpos_printer[] = "ESCPOS";

// TSE.SYS of the DOS data directory ("C:/DATEN/"); a missing file, an unknown back end or an
// empty place is refused with the file named.
[[nodiscard]] Result<BackendSetting> read_backend_setting(const std::string& data_directory);
// The device that the setting names, opened.
[[nodiscard]] Result<std::unique_ptr<Device>> open_device(const BackendSetting& setting);

}  // namespace kasse::tse
