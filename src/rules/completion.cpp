// The completion of the situations that the rule file leaves undefined. State
// 8 has a part of its own: it arises where the rules run out, turns the
// states 2 to 7 beside it back into 0 or 1, and becomes 0 itself.
#include "rules/rule_table.h"

namespace {

// The completed next state of the situation (c, t, r, b, l); it depends on
// this situation alone.
int32_t complete_situation(int c, int t, int r, int b, int l) {
    const int neighbours[4] = {t, r, b, l};
    bool next_to_8 = false, next_to_2_to_7 = false;
    for (int state : neighbours) {
        if (state == 8) next_to_8 = true;
        if (state >= 2 && state <= 7) next_to_2_to_7 = true;
    }
    if (c == 8) return 0;
    if (next_to_8) {
        if (c == 0 || c == 1) return next_to_2_to_7 ? 8 : c;
        if (c == 2 || c == 3 || c == 5) return 0;
        return 1;  // 4, 6 or 7
    }
    return c == 0 ? 0 : 8;
}

}  // namespace

void set_undefined_rule(int32_t* rule_table) {
    for (int c = 0; c < NUM_STATES; ++c)
        for (int t = 0; t < NUM_STATES; ++t)
            for (int r = 0; r < NUM_STATES; ++r)
                for (int b = 0; b < NUM_STATES; ++b)
                    for (int l = 0; l < NUM_STATES; ++l) {
                        int32_t& entry = rule_table[situation_index(c, t, r, b, l)];
                        if (entry == RULE_UNDEFINED) entry = complete_situation(c, t, r, b, l);
                    }
}
