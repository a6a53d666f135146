-- The tak of bench/peers/tak.logo: three inputs, four calls a step, 21 runs of tak 18 12 6.
function tak(x, y, z)
  if not (y < x) then return z end
  return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
end
for i = 1, 20 do tak(18, 12, 6) end
print(tak(18, 12, 6))
