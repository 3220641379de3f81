// DashTemplate: the file names a DASH SegmentTemplate gives, one per
// segment: $RepresentationID$, $Number$, $Time$, $Bandwidth$ and $$, with
// printf widths such as $Number%05d$.
#pragma once

#include <cstdint>
#include <string>

namespace prplay {

struct TemplateValues {
    std::string representationId;
    uint64_t number = 0;
    uint64_t time = 0;
    uint64_t bandwidth = 0;
};

// expandTemplate is false with a message naming an unknown variable or a
// width it does not take.
bool expandTemplate(const std::string &pattern, const TemplateValues &values, std::string *out,
                    std::string *error);

}  // namespace prplay
