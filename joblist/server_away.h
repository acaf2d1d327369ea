// What the job-list program's windows say when an action is asked for while
// the server is not connected (their commands are off then, so the key or
// the double-click would otherwise do nothing without a word).
#pragma once

// With a connection status other than 0 (up): says with a message box that
// the server is not connected and nothing was done, and returns true.
bool SayServerAway(long connectionStatus);
