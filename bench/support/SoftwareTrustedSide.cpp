// The software client as the benchmarks' trusted side: it holds the
// benchmark licence and decrypts for real. Its journal is off, so that the
// decrypt path allocates nothing.
#include "BenchKeys.h"
#include "InitData.h"
#include "TrustedSide.h"
#include "trusted_client_control.h"

namespace benchsupport {

void prepareTrustedSide(ClientSetup setup) {
    if (setup == ClientSetup::kReset) {
        swtrusted::reset();
        swtrusted::addLicence(testdata::guidOrder(kKid), kKey);
    }
}

void settleTrustedSide() { swtrusted::setJournalEnabled(false); }

void releaseTrustedSide() { swtrusted::clearForcedStatuses(); }

}  // namespace benchsupport
