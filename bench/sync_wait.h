// The time of one wait for the device in the directory of a benchmark: a byte written and synced,
// the median of 21 tries, in microseconds. Printed with every run, since the sync time of a
// virtual disk changes many times over from run to run.
#pragma once

#include <string>

double sync_wait_micros(const std::string& directory);
