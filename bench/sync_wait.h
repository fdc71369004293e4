// What one wait for the device costs in the directory of a benchmark: the median time of
// writing one byte of a small file and syncing it, of 21 tries, in microseconds. It varies from
// machine to machine and from hour to hour (a virtual disk may answer within tens of
// microseconds or take milliseconds), and every synced figure is mostly a count of such waits:
// each benchmark prints it with its figures.
#pragma once

#include <string>

double sync_wait_micros(const std::string& directory);
