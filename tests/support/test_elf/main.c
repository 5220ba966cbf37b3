/* Globals of known names, and a file-local "dup" in each unit so that the image holds two
   symbols of one name. Running the program prints "name address" lines. */
#include <stdio.h>
signed char var_int8 = -1;
short var_int16 = 42;
int var_int32 = 2147483647;
float var_float32 = 0.1f;
double var_float64 = 1.0;
static int dup = 1;
void *other_dup(void);
int main(void) {
  printf("var_int8 %lx\n", (unsigned long)&var_int8);
  printf("var_int16 %lx\n", (unsigned long)&var_int16);
  printf("var_int32 %lx\n", (unsigned long)&var_int32);
  printf("var_float32 %lx\n", (unsigned long)&var_float32);
  printf("var_float64 %lx\n", (unsigned long)&var_float64);
  printf("dup %lx\n", (unsigned long)&dup);
  printf("other_dup %lx\n", (unsigned long)other_dup());
  return 0;
}
