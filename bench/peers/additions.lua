-- The loop of bench/logo/additions.logo: a global variable raised a million times.
s = 0
for i = 1, 1000000 do s = s + 1 end
print(s)
