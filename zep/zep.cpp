#include "zep/zep.h"

#include <cstdio>
#include <cstring>

#include "articles/article_files.h"
#include "config/configuration.h"
#include "journal/journal.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/host_streams.h"
#include "platform/process.h"
#include "reports/output_channel.h"
#include "toolkit/menus.h"
#include "toolkit/messages.h"
#include "toolkit/screen.h"
#include "zep/stock_booking.h"
#include "zep/stock_screens.h"
#include "zep/stock_settings.h"

namespace kasse::zep {

using namespace platform;
using namespace toolkit;
using namespace config;
using namespace reports;

namespace {

constexpr int menu_count = 9;
constexpr int entry_end = 9;
const char* const menu_entries[menu_count] = {
    "1  Wareneingang",         "2  Verkäufe übernehmen"_cp, "3  Lagerbewegung buchen",
    "4  Bestandsliste",        "5  Bestellvorschlag",       "6  Lagerkarte",
    "7  Lagerdaten ändern"_cp, "8  Bestand prüfen"_cp,      "E  Ende",
};
const char* const menu_title = "Lagerverwaltung";
void (*const menu_functions[menu_count - 1])(const char* title) = {
    goods_in_dialog, take_over_dialog,  movement_dialog,   stock_list_dialog,
    order_dialog,    stock_card_dialog, stock_data_dialog, stock_check_dialog,
};

Status load(Status (*operation)(), bool retry) {
  if (!retry) return operation();
  return run_with_retry(operation) ? Status() : Status::failure(keys::esc.ch, "");
}

bool is_option(const char* argument, char letter) {
  return argument[0] == '/' && (argument[1] == letter || argument[1] == letter - 'A' + 'a') &&
         argument[2] == 0;
}

void say(HostStream stream, const char* text) {
  static_cast<void>(host_write_line(stream, text));  // nothing is left to tell it to
}

}  // namespace

Status load_stock_configuration(bool retry) {
  Status (*const loads[])() = {load_path_settings, load_shop_settings, load_device_record,
                               load_stock_settings};
  for (auto operation : loads)
    if (Status result = load(operation, retry); !result.ok()) return result;
  form_article_paths();
  return Status();
}

void run_zep() {
  start_toolkit();
  reset_configuration();
  int entry = 1;
  if (load_stock_configuration(true).ok()) {
    for (;;) {
      select_screen_output(false);
      int chosen = vertical_menu(entry, menu_first_row, menu_column, menu_step, menu_title,
                                 menu_entries, MenuEscape::to_last_entry);
      if (chosen <= no_entry) continue;
      if (chosen == entry_end) break;
      entry = chosen;
      menu_functions[chosen - 1](entry_text(menu_entries, chosen) + 3);
    }
  }
  hand_back_to_launcher();
}

int run_batch_take_over() {
  reset_configuration();
  if (Status loaded = load_stock_configuration(false); !loaded.ok()) {
    say(HostStream::error, loaded.text().c_str());
    return 3;
  }
  journal::Journal journal;
  if (Status opened = open_stock_journal(journal); !opened.ok()) {
    say(HostStream::error, opened.text().c_str());
    return 3;
  }
  if (Status opened = open_stock_articles(); !opened.ok()) {
    say(HostStream::error, opened.text().c_str());
    return 3;
  }
  TakeOver result;
  Status done;
  if (Result<long> caught = catch_up_extensions(journal); !caught.ok())
    done = caught.status();
  else
    done = take_over_sales(journal, result);
  articles::close_article_files();
  for (const std::string& line : result.without_article) {
    std::string text = line + " ohne Artikel, bleibt offen";
    say(HostStream::error, text.c_str());
  }
  char line[160];
  std::snprintf(line, sizeof line,
                "Lager: %ld Position(en) übernommen, %ld schon im Bestand, %ld ohne Artikel"_cp,
                result.booked, result.already, static_cast<long>(result.without_article.size()));
  if (!host_write_line(HostStream::output, line)) {
    say(HostStream::error, "Standardausgabe nimmt keine Zeile an");
    return 2;
  }
  if (!done.ok()) {
    say(HostStream::error, done.text().c_str());
    return 2;
  }
  return result.without_article.empty() ? 0 : 1;
}

int zep_main(int argc, const char* const* argv) {
  process_ignore_write_signals();
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "/?") == 0)) {
    say(HostStream::output, "ZEP.EXE       Lagerverwaltung am Bildschirm");
    say(HostStream::output,
        "ZEP.EXE /V    Verkäufe aus dem Journal in den Bestand übernehmen (ohne Bildschirm)"_cp);
    say(HostStream::output,
        "Exit-Status: 0 erledigt; 1 Positionen ohne Artikel (bleiben offen); 2 Journal oder"
        " Artikel-Dateien fehlerhaft; 3 Konfiguration oder Journal nicht zu öffnen; 64 Aufruf"_cp);
    return 0;
  }
  if (argc == 2 && is_option(argv[1], 'V')) return run_batch_take_over();
  if (argc > 1) {
    say(HostStream::error, "Aufruf: ZEP.EXE [/V]");
    return 64;
  }
  if (!platform_start_terminal()) return 1;
  run_zep();
  return 0;
}

}  // namespace kasse::zep
