// Variables, frames and calls: the run functions that every value kind has,
// chosen by the compiler from one table per kind.
#pragma once

#include "interp/kinds.h"

namespace arbor {

enum class VariableForm : int { Global = 0, GlobalList = 1, Local = 2, LocalList = 3 };

struct KindFunctions {
  RunFunction read[4];   // by VariableForm
  RunFunction write[4];  // commands
  RunFunction push_initial, push_list, push_argument, pop;
  RunFunction call;    // a value call (p1 target item, p2 result offset)
  RunFunction branch;  // BranchByValue on this kind
  RunFunction empty;   // the kind's default value, for missing parameters
};

// By Kind (Number .. Music).
const KindFunctions& FunctionsOf(Kind kind);

// The element of the sprite value list that a sprite-variable item names
// (its form and parameters), or -1 when a frame does not hold it;
// `descriptor` is the list descriptor to advance afterwards (-1: none). For
// the commands and numbers on a sprite variable's properties.
std::int64_t LocateSpriteVariable(VariableForm form, const RunItem& item, std::int64_t& descriptor);
void AdvanceListDescriptor(std::int64_t descriptor);

// A number call at item `call` whose frame holds numbers only, pushed by
// arguments (whose ends `expression_end` tells) and initial values, and
// popped by one item: NumberCallFunction() can take its place.
bool IsNumberCall(std::int32_t call, std::int32_t (*expression_end)(std::int32_t));
NumberFunction NumberCallFunction();

// The function for a write of a text, icon, picture, sound or music variable
// (`write`) whose operand is a variable of the same kind (`operand`), with
// both forms built in; null for any other write.
CommandFunction HandleCopyFunction(const RunItem& write, const RunItem& operand);

// Calls and the list descriptors' own frame functions.
void CallCommand();
void CallLocal();
void PushDescriptor();
void PopDescriptors();

// The list index and step: commands (global and local form) and numbers.
void SetListIndexGlobal();
void SetListIndexLocal();
void SetListStepGlobal();
void SetListStepLocal();
double ListIndexGlobal();
double ListIndexLocal();
double ListStepGlobal();
double ListStepLocal();

}  // namespace arbor
