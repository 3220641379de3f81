#include "ClientState.h"

namespace swtrusted {

void ClientState::reset() {
    handles.clear();
    licences.clear();
    sessions.clear();
    buffers.clear();
    forced.clear();
    journal.clear();
    journal.setEnabled(true);
    hdcpResets = 0;
}

ClientState &clientState() {
    // Never destroyed: plugin objects torn down at exit may still call in.
    static ClientState *state = new ClientState;
    return *state;
}

}  // namespace swtrusted
