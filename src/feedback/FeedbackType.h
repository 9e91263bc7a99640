#pragma once

namespace meadow {

// What a reward shows; indexes the icon and flying-model lists of the feedback manager.
enum class FeedbackType : int { Wool = 0, Coin = 1, Sheep = 2 };

}  // namespace meadow
