-- The list program of lists.logo: a list of pairs {first, rest} built by a loop, then summed
-- ten times into a global by a tail-recursive walk.
l = nil
for i = 1, 20000 do l = {i, l} end
s = 0
function total(l)
  if l == nil then return end
  s = s + l[1]
  return total(l[2])
end
for i = 1, 10 do total(l) end
local n = 0
local c = l
while c do n = n + 1; c = c[2] end
print(n)
print(s)
