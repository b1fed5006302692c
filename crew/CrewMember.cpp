// The label a person travels under.
#include "crew/CrewMember.h"

#include <stdio.h>

void BuildCrewLabel(const CrewMember& member, char (&label)[kCrewLabelSize]) {
    // Both forms stay within 39 characters (7+1+31); id "AB12" and name "Jo Lee" give "AB12-Jo
    // Lee".
    if (member.miscId[0] != '\0')
        snprintf(label, sizeof label, "%.7s-%.31s", member.miscId, member.name);
    else
        snprintf(label, sizeof label, "%.39s", member.name);
}
