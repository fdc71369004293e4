/*
 * Holds the table of movement kinds and derives from it the sign of a booked quantity. Both
 * lookups rest on the table's order: the kind with number n must stand at index n - 1, so a new
 * kind goes in at its number's place.
 */
#include "stock/movement_kinds.h"

#include "platform/cp437.h"

namespace kasse::stock {

const MovementKindInfo movement_kinds[movement_kind_count] = {
    {MovementKind::goods_in, "Wareneingang", MovementSign::in, false},
    {MovementKind::sale, "Verkauf", MovementSign::out, false},
    {MovementKind::refund, "Rücknahme"_cp, MovementSign::in, false},
    {MovementKind::breakage, "Bruch/Verderb", MovementSign::out, true},
    {MovementKind::shrinkage, "Schwund", MovementSign::out, true},
    {MovementKind::own_use, "Eigenverbrauch", MovementSign::out, true},
    {MovementKind::supplier_return, "Retoure an Lieferant", MovementSign::out, true},
    {MovementKind::correction, "Korrektur", MovementSign::either, true},
    {MovementKind::count_difference, "Inventurdifferenz", MovementSign::either, false},
};

const MovementKindInfo* movement_kind_info(std::int16_t number) {
  // A stored number may name no kind, such as 0 or 10, so it is checked before it becomes an
  // index.
  if (number < 1 || number > movement_kind_count) return nullptr;
  return &movement_kinds[number - 1];
}

// For a sale, 5000 and -5000 both give -5000; a correction keeps the sign entered.
std::int64_t signed_quantity(MovementKind kind, std::int64_t entered) {
  std::int64_t size = entered < 0 ? -entered : entered;
  switch (movement_kind_info(kind).sign) {
    case MovementSign::in: return size;
    case MovementSign::out: return -size;
    case MovementSign::either: break;
  }
  return entered;
}

}  // namespace kasse::stock
