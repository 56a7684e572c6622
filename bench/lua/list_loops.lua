-- Nested loops over a list of 1000 numbers: 6000 passes, each adding every
-- element's left neighbour into it (wrapping at 65521); then a checksum.
-- Numbers are floats, as in arbor; v[0 .. 999] as in arbor's list.
local v = {}
for k = 0, 999 do v[k] = 1.0 end
local pass = 0.0
while pass < 6000 do
  pass = pass + 1
  local j = 1
  while j < 1000 do
    local t = v[j - 1]
    t = t + v[j]
    if t >= 65521 then t = t - 65521 end
    v[j] = t
    j = j + 1
  end
end
local sum = 0.0
for k = 0, 999 do sum = sum + v[k] * (k + 1) end
print(string.format("%.0f", sum))
