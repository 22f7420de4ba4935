
	
038<p type="texpara" tag="Body Text" >Fragment otter with $a^{2}$ inside.
	
038<p type="texpara" tag="Body Text" >Second fragment paragraph.