-- Text copying: 40000 rounds of rotating three texts, filling a list of
-- 1000 texts from them and copying it into a second list at a shifting
-- offset; then a checksum. Lists are 0-based as in arbor.
local A = "alpha, the first of three texts"
local B = "beta, the second of three texts"
local C = "gamma, the third of three texts"
local src, dst = {}, {}
for k = 0, 999 do src[k] = ""; dst[k] = "" end
local a, b, c = A, B, C
local round = 0
while round < 40000 do
  round = round + 1
  local tmp = a
  a = b
  b = c
  c = tmp
  local si = 0
  for _ = 1, 500 do
    src[si] = a
    src[si + 1] = b
    si = si + 2
  end
  local di = (round * 7 + 3) % 1000
  for k = 0, 999 do
    dst[di] = src[k]
    di = di + 1
    if di == 1000 then di = 0 end
  end
end
local score = 0
for j = 1, 1000 do
  local t = dst[j - 1]
  if t == A then score = score + j
  elseif t == B then score = score + j * 2
  elseif t == C then score = score + j * 3
  end
end
print(score)
