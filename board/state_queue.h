// Who owns the state records that the moves of a set-up position are made
// with.
//
// Each set-up makes a new queue of state records (a deque, so a record never
// moves while later ones are added). Queues are held by shared owners: the
// command loop's position has one, each tool command its own, and a search
// start shares the loop's. A queue is freed only when no owner holds it any
// more, so setting up another position never frees records that a live
// position still links into.
#pragma once

#include <deque>
#include <memory>

#include "board/position.h"

namespace varlok {

using StateQueue = std::deque<PositionState>;
using StateQueueOwner = std::shared_ptr<StateQueue>;

}  // namespace varlok
