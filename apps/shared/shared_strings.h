#pragma once
// Registers the strings of the shared classes for one program (each program
// calls its own once at start; the two tables use the same numbers for
// different texts, so a process registers only one). Idempotent.
namespace qz::app {

bool RegisterMeasurementSharedStrings();
bool RegisterViewerSharedStrings();

}  // namespace qz::app
