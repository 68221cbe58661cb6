/* A stand-in for the system's screen-saver password libraries, built twice for
 * the tests: as the password-change library and as the password-check library.
 * Each call is appended to the file named by MORVEL_TEST_PASSWORD_LOG; the check
 * answers the number in MORVEL_TEST_PASSWORD_ANSWER (0 refuses). */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

static void LogCall(const char* line) {
  const char* path = getenv("MORVEL_TEST_PASSWORD_LOG");
  if (path == NULL) return;
  FILE* f = fopen(path, "a");
  if (f == NULL) return;
  fputs(line, f);
  fputc('\n', f);
  fclose(f);
}

#ifdef MORVEL_TEST_CHANGE
uint32_t PwdChangePasswordA(const char* keyName, uintptr_t parent, uint32_t reserved1,
                            uint32_t reserved2) {
  char line[256];
  snprintf(line, sizeof line, "change %s %lu %u %u", keyName ? keyName : "(null)",
           (unsigned long)parent, reserved1, reserved2);
  LogCall(line);
  return 1;
}
#endif

#ifdef MORVEL_TEST_VERIFY
int32_t VerifyScreenSavePwd(uintptr_t window) {
  char line[64];
  snprintf(line, sizeof line, "verify %lu", (unsigned long)window);
  LogCall(line);
  const char* answer = getenv("MORVEL_TEST_PASSWORD_ANSWER");
  return answer != NULL ? atoi(answer) : 0;
}
#endif
