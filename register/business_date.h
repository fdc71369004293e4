// The register's business date: short form DDMMYY (names the day file) and display form
// DD.MM.YY (toolkit/date_time.h writes both).
#pragma once

#include "toolkit/date_time.h"

namespace kasse::rumo {

inline constexpr int business_date_size = toolkit::short_date_size;
extern char business_date[business_date_size];
extern char business_date_display[toolkit::display_date_size];

// Business date from the system date.
void take_system_date();

}  // namespace kasse::rumo
