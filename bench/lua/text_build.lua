-- Text building: 4,000,000 rounds of appending one of three rotating texts
-- to a growing text, cutting its first 500 characters off whenever it grows
-- past 1000, and storing it in a list of 100 texts; then a checksum.
local saved = {}
for k = 0, 99 do saved[k] = "" end
local a, b, c = "alpha;", "beta;", "gamma;"
local w = ""
local si = 0
for _ = 1, 4000000 do
  local tmp = a
  a = b
  b = c
  c = tmp
  w = w .. a
  if #w > 1000 then w = w:sub(501) end
  saved[si] = w
  si = si + 1
  if si == 100 then si = 0 end
end
local sum = 0
for k = 1, 100 do
  local t = saved[k - 1]
  sum = sum + #t * k
  local first = t:sub(1, 1)
  if first == "a" then sum = sum + k
  elseif first == "b" then sum = sum + k * 2
  elseif first == "g" then sum = sum + k * 3
  end
end
print(sum)
