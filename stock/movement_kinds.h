// The kinds of stock movement: their numbers as the journal stores them, their German names,
// which way each moves the stock and which of them are booked by hand and need a reason.
#pragma once

#include <cstdint>

namespace kasse::stock {

enum class MovementKind : std::int16_t {
  goods_in = 1,          // Wareneingang
  sale = 2,              // Verkauf (a sold position taken over from the journal)
  refund = 3,            // Rücknahme (a refunded position)
  breakage = 4,          // Bruch/Verderb
  shrinkage = 5,         // Schwund
  own_use = 6,           // Eigenverbrauch
  supplier_return = 7,   // Retoure an Lieferant
  correction = 8,        // Korrektur
  count_difference = 9,  // Inventurdifferenz
};
inline constexpr int movement_kind_count = 9;

// Which sign a movement of the kind has: the quantity entered is taken with it (`either`: the
// entered quantity's own sign).
enum class MovementSign { in, out, either };

struct MovementKindInfo {
  MovementKind kind;
  const char* name;  // CP437, at most 20 characters
  MovementSign sign;
  bool hand_booked;  // offered by "Lagerbewegung buchen"; such a movement needs a reason
};

// Every kind, in the order of their numbers.
extern const MovementKindInfo movement_kinds[movement_kind_count];

// The kind of a stored number; nullptr when it names none.
const MovementKindInfo* movement_kind_info(std::int16_t number);
inline const MovementKindInfo& movement_kind_info(MovementKind kind) {
  return movement_kinds[static_cast<int>(kind) - 1];
}

// The signed movement of an entered quantity (thousandths): positive in, negative out.
std::int64_t signed_quantity(MovementKind kind, std::int64_t entered);

}  // namespace kasse::stock
