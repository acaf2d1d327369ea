// The windows other processes show on the test's display, answered as a
// user would: found by their _NET_WM_PID and caption among the root's
// children (there is no window manager), closed by the window manager's
// request (WM_DELETE_WINDOW).  Also the upgrade watcher's processes of one
// installation, whose waiting box ("cannot proceed until all client
// applications are closed") nobody else answers in a test.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Closes the shown windows of these processes that have the caption; how
// many.  Without a display: none.
int CloseShownWindows(const std::vector<pid_t>& pids, const std::string& caption);
// For a failure's text: "\n  window of PID \"caption\"[ shown]" for each
// top-level window of these processes.
std::string DescribeShownWindows(const std::vector<pid_t>& pids);

// The watcher's processes of the file `watcher` (running it, or ended and
// waiting to be collected by this process).
std::vector<pid_t> WatcherProcesses(const std::string& watcher);
// The caption of the watcher's boxes.
inline constexpr char kWatcherBoxCaption[] = "ZAV auto upgrade";
// Closes the shown boxes of the watcher's processes of the file `watcher`;
// how many.
int CloseWatcherBoxes(const std::string& watcher);
