// The event queue of the graphics kit: a ring of events that the drivers
// fill and GrMouseGetEventT empties by its mask.
#include <algorithm>
#include <chrono>
#include <vector>

#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"

namespace {

// The room of the queue when events are asked for before GrMouseInitN, and
// the most room that GrMouseInitN gives, which no use of the kit comes near.
constexpr int DEFAULT_QUEUE_SIZE = 128;
constexpr int LARGEST_QUEUE_SIZE = 65536;

// The kinds of event a mask can ask for; the mask's other bits (such as
// GR_EVENT_NO_POINTER) choose no events.
constexpr int32_t EVENT_KINDS = GR_EVENT_LEFT_PRESS | GR_EVENT_RIGHT_PRESS | GR_EVENT_MIDDLE_PRESS | GR_EVENT_KEY_PRESS;

// The oldest event is events[first]; count events follow it round the ring.
struct event_queue {
    std::vector<GrMouseEvent> events;
    size_t first;
    size_t count;
};
event_queue queue = {};

// Removes the oldest event into *event. The queue is not empty.
void take_oldest(GrMouseEvent* event) {
    *event = queue.events[queue.first];
    queue.first = (queue.first + 1) % queue.events.size();
    --queue.count;
}

// Hands out the oldest waiting event of a kind in mask, dropping those of
// other kinds before it. Returns 0 when none was waiting (all dropped).
int take_masked_event(int mask, GrMouseEvent* event) {
    while (queue.count > 0) {
        take_oldest(event);
        if (event->flags & mask & EVENT_KINDS) return 1;
    }
    return 0;
}

// Lets the driver add what it has for this request.
void request_driver_events(int mask, long timeout_ms) {
    if (get_kit_driver() == GRX_DRIVER_MEMORY) request_memory_events();
    if (get_kit_driver() == GRX_DRIVER_SDL) request_sdl_events(get_kit_screen(), timeout_ms, mask);
}

}  // namespace

void put_kit_event(const GrMouseEvent* event) {
    if (queue.events.empty()) GrMouseInitN(DEFAULT_QUEUE_SIZE);
    if (queue.count == queue.events.size()) {
        GrMouseEvent dropped;
        take_oldest(&dropped);
    }
    queue.events[(queue.first + queue.count) % queue.events.size()] = *event;
    ++queue.count;
}

int has_kit_event(int mask) {
    for (size_t i = 0; i < queue.count; ++i)
        if (queue.events[(queue.first + i) % queue.events.size()].flags & mask & EVENT_KINDS) return 1;
    return 0;
}

void GrMouseInitN(int queue_size) {
    queue.events.assign(static_cast<size_t>(std::clamp(queue_size, 1, LARGEST_QUEUE_SIZE)), GrMouseEvent{});
    queue.first = 0;
    queue.count = 0;
}

void GrMouseEraseCursor() {
    if (get_kit_driver() == GRX_DRIVER_SDL) hide_sdl_pointer();
}

// A time-out of 0 asks the driver once. A longer one keeps asking the
// window until an event comes or the time is up (below 0: no limit); the
// memory driver is asked once whatever the time-out, since each request
// reads its script on.
void GrMouseGetEventT(int mask, GrMouseEvent* event, long timeout_ms) {
    using clock = std::chrono::steady_clock;
    clock::time_point deadline = clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0L));
    for (;;) {
        request_driver_events(mask, timeout_ms);
        if (take_masked_event(mask, event)) return;
        if (timeout_ms == 0 || get_kit_driver() != GRX_DRIVER_SDL) break;
        if (timeout_ms > 0 && clock::now() >= deadline) break;
    }
    *event = GrMouseEvent{};  // no kind flagged and a key code of 0
}
