-- The word program of words.logo: a word grown one letter at a time, then a count added up.
w = ""
for i = 1, 5000 do w = w .. "a" end
n = 0
for i = 1, 200000 do n = n + #"hello" end
print(#w)
print(n)
