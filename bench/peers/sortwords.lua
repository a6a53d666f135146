-- The sort of bench/peers/sortwords.logo: 200,000 words of the same sequence.
local t, x = {}, 1
for i = 1, 200000 do
  x = (x * 75 + 74) % 65537
  t[i] = "w" .. x
end
table.sort(t)
print(#t)
print(t[1])
print(t[#t])
print(t[100000])
