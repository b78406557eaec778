#pragma once
// The plain event of components and forms: "something happened to Sender".

#include <functional>

using TNotifyEvent = std::function<void(void *Sender)>;
