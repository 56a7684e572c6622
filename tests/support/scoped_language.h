// Selects a language row for the life of a test scope and restores the
// English default afterwards, so no locale state leaks between tests.
#pragma once

#include "startup/locale.h"

namespace arbor::test {

class ScopedLanguage {
 public:
  explicit ScopedLanguage(int row) {
    g_locale.Reset();
    SelectLanguage(row);
  }
  ~ScopedLanguage() { g_locale.Reset(); }
  ScopedLanguage(const ScopedLanguage&) = delete;
  ScopedLanguage& operator=(const ScopedLanguage&) = delete;
};

}  // namespace arbor::test
