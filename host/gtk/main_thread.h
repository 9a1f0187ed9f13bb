// Running work on the user-interface thread from any thread.
#pragma once

#include <functional>

namespace zorvan::host::gtk {

// Runs at once when called on the user-interface thread, else queues it there.
void onMainThread(std::function<void()> work);

// Queues work for the next turn of the event loop.
void later(std::function<void()> work);

}  // namespace zorvan::host::gtk
