#include "values/text_numbers.h"

#include "interp/run.h"
#include "values/text.h"
#include "values/text_number.h"

namespace arbor {
namespace {

Text NextTextValue() {
  Text text;
  NextText(text);
  return text;
}

}  // namespace

double TextLength() { return NextTextValue().Length(); }

double TextValue() { return TextNumber(NextTextValue()); }

// The first operand is looked for in the second. The operands come as a
// chain: a missing second text is empty, extra texts are evaluated and
// dropped.
double TextFind() {
  const std::int32_t count = OwnItem().param1 + 1;
  Text pattern = NextTextValue();
  Text text;
  for (std::int32_t i = 1; i < count; ++i) {
    Text value = NextTextValue();
    if (i == 1) text = std::move(value);
  }
  return text.Find(pattern);
}

// The byte as unsigned: codes run 0..255 in the code page.
double CharCode() { return static_cast<unsigned char>(NextTextValue().At(0)); }

double LineCount() { return NextTextValue().LineCount(); }

}  // namespace arbor
