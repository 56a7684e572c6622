-- Calls with parameters and results: recursive fibonacci(34), 18,454,929 calls.
-- Numbers are floats, as in arbor.
local function fib(n)
  local r
  if n < 2 then r = n else r = fib(n - 1) + fib(n - 2) end
  return r
end
print(string.format("%.0f", fib(34.0)))
