// The backend start-up pass: builds the fixed lookup tables of the backend
// stages once, in a fixed order, before the batch is read. It cannot fail:
// every table comes from fixed data. Afterwards the tables are only read,
// from any thread, without locks.
#pragma once

namespace qm {

// Runs the pass; later calls do nothing.
void RunBackendStartup();

}  // namespace qm
