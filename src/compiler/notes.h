// What the compiler leaves out of a program, and why. The compiler drops a
// command it cannot compile and ignores operands it has no use for, by
// design; collected on request (arbor check, --warnings), these notes show
// a program's author what will not run.
#pragma once

#include <string>
#include <vector>

namespace arbor {

struct CompileNote {
  int node;             // in the PROGRAM tree
  std::string message;  // "'ExitCode' takes a number: a text is not one"
};

// Notes of the next CompileProgram go here; null stops collecting.
void CollectCompileNotes(std::vector<CompileNote>* notes);

// Called by the compiler: a command of a sequence did not compile, or a
// compiled one has operands it ignores.
void NoteDroppedCommand(int node);
void NoteIgnoredOperands(int node);
bool CollectingCompileNotes();

}  // namespace arbor
