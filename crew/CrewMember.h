// One roster entry: a person aboard, as the roster, the crew lines and the
// transfers in flight hold them.
#pragma once

#include "crew/CrewLimits.h"

#include <stdint.h>

struct CrewMember {
    char name[kCrewTextField]; // at most 25 characters: ASCII letters, digits, spaces
    int32_t age;               // 1..140
    int32_t pulse;             // beats per minute, 1..180
    double weight;             // kg, 5..300
    char miscId[8];            // at most 4 characters; may be empty
};

// "misc id-name", or the name alone without a misc id.
void BuildCrewLabel(const CrewMember& member, char (&label)[kCrewLabelSize]);
