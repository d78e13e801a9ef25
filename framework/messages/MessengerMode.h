#pragma once
namespace Wendor {

// Whether broadcasting an event that nobody listens to is an error.
enum class MessengerMode { DONT_REQUIRE_LISTENER = 0, REQUIRE_LISTENER = 1 };

}  // namespace Wendor
