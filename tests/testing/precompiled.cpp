// Anchors the test programs' shared precompiled header (precompiled.h).
