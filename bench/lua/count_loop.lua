-- Counting loop: arithmetic on local numbers, 7,654,321 rounds.
-- Numbers are floats, as in arbor.
local i, x, y, s, t = 0.0, 0.0, 0.0, 0.0, 0.0
while i < 7654321 do
  i = i + 1
  x = i * 3 - 1
  y = x + i * 5
  s = s + (y - x)
  t = t + y - x * 2
end
print(string.format("%.0f", s - t))
