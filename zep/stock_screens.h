// The dialogs of ZEP's menu, each called with its entry's text (without the key) as its title.
#pragma once

namespace kasse::zep {

void goods_in_dialog(const char* title);     // 1  Wareneingang
void take_over_dialog(const char* title);    // 2  Verkäufe übernehmen
void movement_dialog(const char* title);     // 3  Lagerbewegung buchen
void stock_list_dialog(const char* title);   // 4  Bestandsliste
void order_dialog(const char* title);        // 5  Bestellvorschlag
void stock_card_dialog(const char* title);   // 6  Lagerkarte
void stock_data_dialog(const char* title);   // 7  Lagerdaten ändern
void stock_check_dialog(const char* title);  // 8  Bestand prüfen
void count_dialog(const char* title);        // 9  Inventur (its own menu)

}  // namespace kasse::zep
