# The editor's engine-side procedures, read once per run with
#   read `<program folder>/wyrmaple.mpl`:
# The editor's commands call them by name.

# Derivative of f by the variables that follow (x, or x$2).
wyrdiff := diff:
# Indefinite integral wyrint(f, x); definite wyrint(f, x, a, b).
wyrint := int:
# Sum and product of f over k from a to b: wyrsum('f', 'k', a, b).
wyrsum := sum:
wyrprod := product:
# a modulo m.
wyrmod := proc(a, m) a mod m end:
# Expansion of an expression.
wyrexpand := expand:
# The variables of an expression, sorted: the plot code reads them.
wyrsortedindets := proc(e) sort(lname(e)) end:
# A vector of the entries of a list: vector([a, b, c]).
wyrvector := proc(l) l end:
# Powers of a matrix.
wyrpwr := proc(A, n) evalm(A^n) end:
# Zero and identity matrices of m rows and n columns.
wyrzmat := proc(m, n) matrix(m, n, 0) end:
wyrimat := proc(m, n) matrix(m, n, (i, j) -> if i = j then 1 else 0 fi) end:
# Norms of a vector or matrix: 1, 2 and infinity.
wyrnorm := proc(v, p) if p = 1 then l1norm(v) elif p = infinity then maxnorm(v) else l2norm(v) fi end:
# A fraction p/q written as a mixed number: its whole part and the proper
# rest, kept apart (an evaluated sum would join them again). Integers and
# proper fractions stay as they are.
wyrmixnum := proc(r) local a, w, s;
  if denom(r) = 1 or abs(r) < 1 then r
  else
    a := abs(r); w := trunc(a); s := a - w;
    if r < 0 then expr(cat("hold(-(", w, "+", s, "))")) else expr(cat("hold(", w, "+", s, ")")) fi
  fi
end:
# The n-th derivative of the function f at its argument list a: wyrprime(f, [x], 2) is f''(x).
wyrprime := proc(f, a, n) diff(f(op(a)), a[1]$n) end:
# The Jordan block of m rows and n columns: f on the diagonal, 1 above it.
wyrJBmat := proc(f, m, n) matrix(m, n, (i, j) -> if i = j then f elif j - i = 1 then 1 else 0 fi) end:
# The band matrix of m rows and n columns whose diagonals are the list L
# (an odd count): its middle entry on the main diagonal, those before it
# below, those after it above. (Locals the entries are read beside carry
# the lw prefix: the engine host looks names up by their spelling.)
wyrBand := proc(L, m, n) local lwmid;
  lwmid := (nops(L) + 1)/2;
  matrix(m, n, (i, j) -> if abs(j - i) < lwmid then L[lwmid + j - i] else 0 fi)
end:
# A random matrix of m rows and n columns with integer entries in the
# range r; kind 1 any, 2 symmetric, 3 antisymmetric (zero diagonal),
# 4 upper triangular.
wyrrandmat := proc(m, n, k, r) local g, A, i, j;
  g := rand(r);
  A := matrix(m, n, 0);
  for i from 1 to m do
    for j from 1 to n do
      if k = 1 or j > i then A[i, j] := g()
      elif j = i and k <> 3 then A[i, j] := g()
      elif j < i and k = 2 and j <= m and i <= n then A[i, j] := A[j, i]
      elif j < i and k = 3 and j <= m and i <= n then A[i, j] := -A[j, i]
      fi
    od
  od;
  A
end:
# c random numbers of the binomial distribution of n trials with
# probability p, and of the Poisson distribution of mean lambda.
wyrrandbin := proc(n, p, c) local i; [seq(randbinomial(n, p), i = 1..c)] end:
wyrrandpoisson := proc(lambda, c) local i; [seq(randpoisson(lambda), i = 1..c)] end:
# The area under f over the range r approximated with n subintervals:
# wyraprxarea(f, x, a..b, n, kind), x the variable (0: the one name of f);
# kind 1 left sums, 2 right sums, 3 midpoint sums, 4 Simpson's rule (n even),
# 5 the trapezoid rule.
wyraprxarea := proc(f, v, r, n, k) local lwx, lwa, lwh, lwi, lws, lwy;
  if v = 0 then lwx := op(1, lname(f)) else lwx := v fi;
  lwa := op(1, r); lwh := (op(2, r) - lwa)/n;
  lwy := lwt -> subs(lwx = lwa + lwt*lwh, f);
  lws := 0;
  if k = 4 then
    for lwi from 1 to n - 1 do lws := lws + (3 + (-1)^(lwi + 1))*lwy(lwi) od;
    lwh/3*(lwy(0) + lwy(n) + lws)
  elif k = 5 then
    for lwi from 1 to n - 1 do lws := lws + 2*lwy(lwi) od;
    lwh/2*(lwy(0) + lwy(n) + lws)
  else
    for lwi from 0 to n - 1 do
      if k = 1 then lws := lws + lwy(lwi) elif k = 2 then lws := lws + lwy(lwi + 1) else lws := lws + lwy(lwi + 1/2) fi
    od;
    lwh*lws
  fi
end:
# Combining of an expression by kind: 0 trigonometric functions,
# 1 exponentials, 2 powers, 3 logarithms; any other kind simplifies.
wyrcombine := proc(e, k)
  if k = 0 then combine(e, trig)
  elif k = 1 then combine(e, exp)
  elif k = 2 then simplify(e)
  elif k = 3 then combine(e, ln)
  else simplify(e) fi
end:
