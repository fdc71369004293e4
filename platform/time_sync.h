// Internal to platform/.
// Whether the system keeps its own time: a time service synchronises the host clock, which the
// programs must then never set.
#pragma once

namespace kasse::platform {

// True when the kernel reports its clock synchronised (adjtimex, which only reads here) or a time
// service runs (systemd-timesyncd, chronyd, ntpd, a PTP daemon, ...).
bool system_keeps_time();

// The two observations, as plain functions of what the host gives.
// The kernel's answer to a reading adjtimex: its clock state and status bits.
bool kernel_clock_synchronised(int state, int status);
// The command name of a process (/proc/PID/comm, without its line end) is a time service's.
bool is_time_service(const char* command_name);

}  // namespace kasse::platform
