-- The fib of bench/logo/fib.logo: two recursive calls, a comparison and an addition a call.
function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
print(fib(tonumber(arg[1]) or 30))
