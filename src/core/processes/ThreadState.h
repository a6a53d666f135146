// Filling and clearing the per-thread interpreter record, at the start and the end of a thread.
// The record's data is support/ThreadRecord.h; its addressee context (ask lists, the addressee
// stack) and output carrier are tables/ThreadContext.h, which this includes.
//
// Everything here is touched only by its own thread, except what the process list reads and
// clears through the locations a process publishes (under the interpreter lock).
#pragma once
#include "core/tables/ThreadContext.h"

// Fills the calling thread's record. A process calls it at the start of its thread with
// its own parts (each nil for a new one; the ask list passes to the state); the start-up
// calls it once on the GUI thread with all nil. Parts the record still owns are freed first.
void InitThreadState(tLogoprocess* process, tLogoLocaltab* locals, tLogoStack* stack,
                     AskList* askList);
// Frees what the record owns and clears it (end of a process thread, still under the
// interpreter lock). Safe on a record that was never filled.
void DoneThreadState();
