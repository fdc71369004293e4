// The setup program's screens on the headless console, in a fresh shop directory that holds
// PARAM.SYS ("C:/", "C:/DATEN/") and the empty data directory DATEN.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <initializer_list>
#include <string>

#include "config/path_settings.h"
#include "platform/cp437.h"
#include "setup/belvinan.h"
#include "tests/support/headless.h"
#include "tests/support/test_support.h"

// Text lines as a text file holds them: each followed by CR LF.
inline std::string text_lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// BELVIN.SYS as "Grund-Dateien anlegen" writes it, with `decimals` places of quantities.
inline std::string created_shop_settings(char decimals) {
  return text_lines({"DM", std::string(1, decimals), "36", "Adresse 1", "Adresse 2", "Adresse 3",
                     "Text 1", "Text 2", "Text 3", "Text 4", "Text 5", "1111100000", "2", "1", "",
                     "", "", ""});
}

// MWST.SYS: ten 16-bit rates.
inline std::string vat_file(std::initializer_list<int> rates) {
  std::string out;
  for (int rate : rates) out += kasse::testing::le16(rate);
  return out;
}

// DRUCK.SYS with the create values (Epson codes).
inline std::string created_device_record() {
  return kasse::testing::le16(72) + kasse::testing::le16(2) +
         kasse::testing::le16(72) +                // lines, margin, characters
         kasse::testing::bytes({0, 0, 0, 0, 0}) +  // slot 0
         kasse::testing::bytes({13, 10, 0, 0, 0}) + kasse::testing::bytes({27, 69, 0, 0, 0}) +
         kasse::testing::bytes({27, 70, 0, 0, 0}) + kasse::testing::bytes({14, 0, 0, 0, 0}) +
         kasse::testing::bytes({20, 0, 0, 0, 0}) + kasse::testing::bytes({15, 0, 0, 0, 0}) +
         kasse::testing::bytes({18, 0, 0, 0, 0}) + kasse::testing::bytes({0, 0, 0, 0, 0}) +
         kasse::testing::bytes({0, 0, 0, 0, 0}) + kasse::testing::le16(1) +
         kasse::testing::le16(1) + kasse::testing::le16(2) +
         kasse::testing::le16(1);  // charset, line, reserved, end of sheet
}

class SetupScreen : public kasse::testing::ShopDirectory {
 protected:
  void SetUp() override {
    kasse::testing::ShopDirectory::SetUp();
    kasse::testing::headless_start();
    kasse::belvinan::start_belvinan();
    ASSERT_EQ(::mkdir((root + "/DATEN").c_str(), 0755), 0);
    kasse::testing::write_host_file(root + "/PARAM.SYS", text_lines({"C:/", "C:/DATEN/"}));
  }

  // PARAM.SYS loaded, as the program does at its start.
  void load_paths() { ASSERT_EQ(kasse::config::load_path_settings(), 0); }

  std::string data_file(const char* name) const { return root + "/DATEN/" + name; }
  std::string read_data(const char* name) const {
    return kasse::testing::read_host_file(data_file(name));
  }
  void write_data(const char* name, const std::string& content) const {
    kasse::testing::write_host_file(data_file(name), content);
  }

  // A readable text typed key by key.
  static void type(const char* utf8) {
    kasse::testing::headless_type(kasse::platform::utf8_to_cp437(utf8).c_str());
  }
  static std::string row(int r) { return kasse::testing::headless_row_utf8(r); }
  // The row without its trailing blanks.
  static std::string trimmed_row(int r) {
    std::string text = kasse::testing::headless_row_utf8(r);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

// The cases of a save since the last closing: FISKAL.SYS with the mode on or off, a closing after
// the one booked receipt or not, and what is asked and answered: 0 nothing, 1 "Ja", 2 "Nein".
struct ClosingWarningCase {
  const char* name;
  bool mode, closed;
  int answer;
};
inline constexpr ClosingWarningCase closing_warning_cases[] = {
    {"asked, Nein", true, false, 2},
    {"asked, Ja", true, false, 1},
    {"closed since", true, true, 0},
    {"mode off", false, false, 0},
};

// What a warning before a save (its message on row 24, then "Trotzdem speichern ?" on
// `question_row`) gets: 0 none is asked, 1 "Ja", 2 "Nein" (back in the form, which is then left
// with "Nicht speichern").
inline void answer_save_warning(const char* message, int answer, int question_row) {
  if (answer == 0) return;
  kasse::testing::headless_check([message] {
    EXPECT_EQ(kasse::testing::headless_row_utf8(24).rfind(std::string("  ") + message, 0), 0u);
  });
  kasse::testing::headless_key(kasse::platform::keys::cr);
  kasse::testing::headless_check([question_row] {
    EXPECT_EQ(
        kasse::testing::headless_row_utf8(question_row).rfind("Trotzdem speichern ?  Ja  Nein", 0),
        0u);
  });
  if (answer == 1) kasse::testing::headless_type("j");
  kasse::testing::headless_key(kasse::platform::keys::cr);
  if (answer == 2)
    kasse::testing::headless_keys({kasse::platform::keys::esc, kasse::platform::keys::right,
                                   kasse::platform::keys::right, kasse::platform::keys::cr});
}

// The same for the warning before a save since the last closing.
inline void answer_closing_warning(int answer, int question_row) {
  answer_save_warning("Seit dem letzten Kassenabschluss sind Bons gebucht", answer, question_row);
}
