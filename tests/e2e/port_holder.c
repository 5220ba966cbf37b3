/* Another program that has the PLC's port: opens the serial port named on its command line
   without sharing, says "held" and keeps it until its standard input ends. */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: port_holder COMn\n");
    return 2;
  }
  char path[64];
  snprintf(path, sizeof path, "\\\\.\\%s", argv[1]);
  HANDLE port = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
  if (port == INVALID_HANDLE_VALUE) {
    printf("open %s failed: %lu\n", path, GetLastError());
    return 1;
  }
  printf("held\n");
  fflush(stdout);
  char buffer[64];
  DWORD got;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, NULL) && got > 0) {
  }
  CloseHandle(port);
  return 0;
}
