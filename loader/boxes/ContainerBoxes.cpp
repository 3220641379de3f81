#include "boxes/ContainerBoxes.h"

#include "boxes/Mp4Boxes.h"

namespace prplay {

bool isContainerBox(uint32_t type) {
    static constexpr uint32_t kContainers[] = {
        boxType("moov"), boxType("trak"), boxType("mdia"), boxType("minf"),
        boxType("stbl"), boxType("mvex"), boxType("moof"), boxType("traf"),
    };
    for (const uint32_t container : kContainers) {
        if (type == container) {
            return true;
        }
    }
    return false;
}

}  // namespace prplay
