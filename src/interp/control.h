// Control flow: conditions, loops, leaving loops and functions, waiting.
#pragma once

namespace arbor {

void IfElse();
void WhileLoop();
void RepeatLoop();
void LeaveLoop();
void ReturnCommand();
void WaitCommand();  // with a number operand: that many ticks
void WaitOneTick();  // without an operand

}  // namespace arbor
