/* A native library for the tests: sums of 0 to 8 int arguments, and a
   function exported only with an "A" suffix. */
int Sum0(void) { return 0; }
int Sum1(int a) { return a; }
int Sum2(int a, int b) { return a + b; }
int Sum3(int a, int b, int c) { return a + b + c; }
int Sum4(int a, int b, int c, int d) { return a + b + c + d; }
int Sum5(int a, int b, int c, int d, int e) { return a + b + c + d + e; }
int Sum6(int a, int b, int c, int d, int e, int f) { return a + b + c + d + e + f; }
int Sum7(int a, int b, int c, int d, int e, int f, int g) { return a + b + c + d + e + f + g; }
int Sum8(int a, int b, int c, int d, int e, int f, int g, int h) { return a + b + c + d + e + f + g + h; }
int NegateA(int a) { return -a; }
